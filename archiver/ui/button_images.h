/* Button-style drawing of one image cell of a horizontal strip (the About box picture and image
 * buttons): as it is, over the dithered face of a checked button, or embossed when disabled.
 * Two memory contexts and the dithered brush are made once at start and freed at exit. */
#pragma once
#include <windows.h>

enum button_image_state { kImageNormal, kImageChecked, kImageDisabled };

/* Makes the contexts and the brush (button face and highlight, white before Windows 4.0);
 * false when one could not be made. Freed by button_images_free. */
bool button_images_init(void);
void button_images_free(void);
/* Draws cell `cell` (cx by cy pixels) of the strip at (x, y) of dc. Pixels of the strip that
 * are white count as its background in the checked and disabled forms. */
bool button_image_draw(HDC dc, int x, int y, HBITMAP strip, int cell, int cx, int cy, button_image_state state);
