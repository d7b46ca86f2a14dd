// The program's entry: check the display, open the frame, run the message loop, tear down.
#pragma once

// Returns 0 when the display cannot animate palettes; otherwise ends the process with 1.
int HuewhirlMain(void);
