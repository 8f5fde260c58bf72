#include "Quorlith/Shell/Routes/AreaRoutes.h"

#include "Quorlith/Shell/ScreenRegistry.h"

void registerModelRoutes(ScreenRegistry& registry) { (void)registry; }
