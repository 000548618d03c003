/* Date serials and the international settings.
 *
 * A date serial counts days from 30 December 1899, with the time of day as its fraction. Before that day the fraction
 * still counts forward: -1.25 is 29 December 1899 at 06:00.
 */
#ifndef KX_DATES_H
#define KX_DATES_H

#include <kx/base.h>

/** Builds a date serial. A year below 100 lies in the 1900s, and a negative day counts back into earlier months.
 *  `serial` may be null, to check the fields only.
 *  Returns 0, or 1 without writing anything when a field is out of range. */
KX_API int16_t MOXBUILDDATE(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
                            double* serial) KX_NOEXCEPT;

/** Splits a date serial, rounded to the second. Any of the outputs may be null. Weekday 1 is Sunday; weeks start on
 *  Sunday, and week 1 holds 1 January. A date outside the years 100 to 9999 gives the nearest one inside. */
KX_API void MOXDISSECTDATE(double serial, int16_t* year, int16_t* month, int16_t* day, int16_t* weekday,
                           int16_t* dayOfYear, int16_t* week, int16_t* hour, int16_t* minute,
                           int16_t* second) KX_NOEXCEPT;

/** Reads the international settings again, from [intl] of $XDG_CONFIG_HOME/kx/win.ini, for every instance in the
 *  process. Missing keys take their US values. The library has done so once when it starts. Returns 0. */
KX_API MOXSTATUS MOXINITINTERNATIONAL(void) KX_NOEXCEPT;

#endif
