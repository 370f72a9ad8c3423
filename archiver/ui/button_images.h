/* The drawing state for button-style images: two memory contexts and the dithered brush of
 * button face and highlight, made once at start and freed at exit. */
#pragma once
#include <windows.h>

/* Makes the contexts and the brush (button face and highlight, white before Windows 4.0);
 * false when one could not be made. Freed by button_images_free. */
bool button_images_init(void);
void button_images_free(void);
