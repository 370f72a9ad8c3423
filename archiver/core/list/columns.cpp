/* The column table of the archive list: nine rows with their defaults, their stored form
 * "%d,%c,%d,%c" in [ListView] (position, alignment, width, shown) and the reset to defaults. */
#include "list_view.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/common.h"
#include "settings/settings.h"

ListColumn g_list_columns[kColumnCount] = {
    {0, 0, "Col_Name", "Nombre", 'L', 'L', -1, -1, true, true, "XXX Coffer.ZIP XXX"},
    {1, 1, "Col_Type", "&Tipo", 'L', 'L', -1, -1, false, false, "Text Document  "},
    {2, 2, "Col_Date", "&Modificado", 'L', 'L', -1, -1, true, true, nullptr},   /* sample: a formatted date */
    {3, 3, "Col_Size", "Tama\xF1o", 'R', 'R', -1, -1, true, true, "12,234,567"},
    {4, 4, "Col_Ratio", "&Raz\xF3n", 'R', 'R', -2, -2, true, true, nullptr},
    {5, 5, "Col_Packed", "Paquete", 'R', 'R', -2, -2, true, true, "2,234,567"},
    {6, 6, "Col_CRC", "&CRC", 'L', 'L', -1, -1, false, false, "a1b2c3d4X"},
    {7, 7, "Col_Attrib", "Atri&butos", 'L', 'L', -2, -2, false, false, nullptr},
    {8, 8, "Col_Path", "Ruta", 'L', 'L', -2, -2, true, true, nullptr},
};

/**********************************************************************
 * parse_column_value
 *
 * "position,alignment,width,shown": "C" centre, "R" right, anything else left; "T" shown. All
 * four parts must be there; otherwise the row keeps what it had.
 */
bool parse_column_value(const char *text, ListColumn *col)
{
    char copy[60];
    lstrcpynA(copy, text, sizeof copy);
    char *parts[4];
    int n = 0;
    for (char *p = copy; n < 4; n++) {
        parts[n] = p;
        char *comma = strchr(p, ',');
        if (!comma) {
            n++;
            break;
        }
        *comma = 0;
        p = comma + 1;
    }
    if (n < 4 || !parts[3][0])
        return false;
    col->position = atoi(parts[0]);
    char a = char(toupper(static_cast<unsigned char>(parts[1][0])));
    col->alignment = a == 'C' ? 'C' : (a == 'R' ? 'R' : 'L');
    col->width = atoi(parts[2]);
    col->shown = toupper(static_cast<unsigned char>(parts[3][0])) == 'T';
    return true;
}

void format_column_value(const ListColumn *col, char *out)
{
    snprintf(out, 60, "%d,%c,%d,%c", col->position, col->alignment, col->width, col->shown ? 'T' : 'F');
}

/* Reads every row's key; a value with missing parts gives message 901 and keeps the defaults. */
void load_column_layout(void)
{
    for (ListColumn &col : g_list_columns) {
        char value[60];
        if (!settings_get_string("ListView", col.key, "", value, sizeof value, kSettingsFile))
            continue;
        if (!value[0])
            continue;
        if (!parse_column_value(value, &col))
            message_box(0, nullptr, load_res_string(901), MB_ICONEXCLAMATION);
    }
}

void reset_column_table(void)
{
    for (ListColumn &col : g_list_columns) {
        col.position = col.default_position;
        col.alignment = col.default_alignment;
        col.width = col.default_width;
        col.shown = col.default_shown;
    }
}
