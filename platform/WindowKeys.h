#pragma once

// The keys every window of the programs follows, set once per window.

class QDialog;

// Enter does what the user asked, once:
// - no push button is auto-default: Qt would make the first one the dialog's default and
//   press it on Enter in any field; a button the window made default itself stays so;
// - Enter in a field (line edit, spin box, combo box, text box) does only the field's own
//   action (what its window connected to returnPressed or activated), or nothing: it never
//   goes on to press a button;
// - Enter on a focused push button presses that button;
// - Enter anywhere else presses the window's default button, when it has one.
// Escape stays with the window (QDialog rejects; a window that must refuse overrides reject).
void setWindowKeys(QDialog* window);
