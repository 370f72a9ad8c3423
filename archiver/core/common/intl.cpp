/* The international settings of the system profile's [Intl] section: thousands separator,
 * date order and separators. Read at start-up and on WM_WININICHANGE. */
#include "services.h"

#include <cstring>

international_settings g_intl = {",", "mdy", "/", ":", ""};

/* The order in which "y", "m" and "d" first occur in the short-date picture; "mdy" when one
 * of them is missing. */
void date_order_of(const char *short_date, char *order)
{
    int n = 0;
    char seen[4] = "";
    for (const char *p = short_date; *p && n < 3; p++) {
        char ch = char(*p | 0x20);
        if ((ch == 'y' || ch == 'm' || ch == 'd') && !strchr(seen, ch))
            seen[n++] = ch;
    }
    seen[n] = '\0';
    strcpy(order, n == 3 ? seen : "mdy");
}

void read_international_settings(void)
{
    international_settings s = {};
    char text[80];
    GetProfileStringA("Intl", "sThousand", ",", text, sizeof text);
    s.thousands[0] = text[0];   /* the first character; an empty value means none */
    GetProfileStringA("Intl", "sShortDate", "", text, sizeof text);
    date_order_of(text, s.date_order);
    lstrcpynA(s.short_date, text, sizeof s.short_date);
    GetProfileStringA("Intl", "sDate", "/", text, sizeof text);
    lstrcpynA(s.date_separator, text, sizeof s.date_separator);
    GetProfileStringA("Intl", "sTime", ":", text, sizeof text);
    lstrcpynA(s.time_separator, text, sizeof s.time_separator);
    g_intl = s;
    strcpy(g_thousands_separator, s.thousands);
}
