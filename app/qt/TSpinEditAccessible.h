#pragma once

// The length field as a screen reader meets it: the text box that takes the focus is a spin
// button with the field's number as its value and the field's bounds as its range, and its
// text can be read and edited as any text box's can.
void installSpinEditAccessibility();
