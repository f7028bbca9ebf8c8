#pragma once

// The program's own start-up and end-of-run work, the same for both front ends: before the
// main window exists, the remembered save folder is loaded, then the character table
// filled; at the end the module's strings are released.
void Unit1Initialization();
void Unit1Finalization();
