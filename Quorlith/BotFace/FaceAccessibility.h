#pragma once

// What the faces and the look pickers tell assistive technology: a face that can be tapped is one
// button that plays a little move (its parts are not read), a face that cannot is not there at all;
// the loading placeholder is one text reading its words; a look picker's cells are radio buttons,
// checked when chosen. The kit installs this, with the controls' own factory, when it is made.
namespace FaceAccessibility {
void install();
}
