#pragma once

// Removes what an old background connector of this application left on this computer. Nothing of it
// was ever installed on this platform, so there is nothing to remove; the launch keeps the call so its
// order stays the same. Never fails, never blocks.
void removeLegacyConnector();
