/* DOS date and time words of a calendar time, within the range the format can hold
 * (1980-01-01 to 2107-12-31; seconds in steps of two). */
#include "readers.h"

void dos_stamp_clamped(int year, int month, int day, int hour, int minute, int second, uint16_t *date,
                       uint16_t *time)
{
    if (year > 2107) {
        year = 2107, month = 12, day = 31, hour = minute = second = 0;
    } else if (year < 1980) {
        year = 1980, month = 1, day = 1, hour = minute = second = 0;
    }
    *date = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    *time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}
