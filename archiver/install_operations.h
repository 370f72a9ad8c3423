/* Every operation of the program installed into the window's hooks, as start-up does. */
#pragma once

void install_operations(void);
