// Graphics services: presentation spaces, device capabilities, palettes, lines and filled boxes.
//
// Coordinates are pels with the origin at the bottom-left corner and y upward. Everything off
// the surface is clipped silently. Calls on a handle that does not exist, or no longer exists,
// return the error result and touch nothing.
#pragma once

#include "platform/types.h"

inline constexpr LONG GPI_ERROR = 0;
inline constexpr LONG GPI_OK = 1;
inline constexpr HPAL PAL_ERROR = 0xFFFFFFFF;

// GpiCreatePS options.
inline constexpr ULONG PU_PELS = 0x0008;
inline constexpr ULONG GPIT_MICRO = 0x1000;
inline constexpr ULONG GPIA_ASSOC = 0x4000;

// Creates a presentation space drawing on the device context; the page size is ignored.
HPS GpiCreatePS(HAB anchor, HDC device, SIZEL* pageSize, ULONG options);
BOOL GpiDestroyPS(HPS ps);
HDC GpiQueryDevice(HPS ps);

// Later lines and boxes use palette entry index; an index the palette lacks shows the system
// window colour.
BOOL GpiSetColor(HPS ps, LONG index);
// The current position becomes *point; nothing is drawn.
BOOL GpiMove(HPS ps, POINTL* point);
// Sets every pel from the current position to *point, both ends included, which becomes the
// current position.
LONG GpiLine(HPS ps, POINTL* point);

inline constexpr LONG DRO_FILL = 1;
// Fills the rectangle spanned by the current position and *corner, both corners included.
// The current position does not move. Only DRO_FILL with square corners is supported.
LONG GpiBox(HPS ps, LONG control, POINTL* corner, LONG horizontalRound, LONG verticalRound);

// Palette tables: one ULONG an entry, options byte then red, green and blue, from index 0. A
// palette holds up to 255 entries; index 255 shows the system window colour.
inline constexpr ULONG LCOLF_CONSECRGB = 2;

HPAL GpiCreatePalette(HAB anchor, ULONG options, ULONG format, ULONG count, ULONG* table);
// Returns the palette selected before, or PAL_ERROR. NULLHANDLE deselects.
HPAL GpiSelectPalette(HPS ps, HPAL palette);
// Entries start to start + count - 1 take the table's values; pels drawn with them change colour
// on the screen at once.
BOOL GpiAnimatePalette(HPAL palette, ULONG format, ULONG start, ULONG count, ULONG* table);
BOOL GpiDeletePalette(HPAL palette);

// DevQueryCaps indices and bits.
inline constexpr LONG CAPS_ADDITIONAL_GRAPHICS = 15;
inline constexpr LONG CAPS_PALETTE_MANAGER = 0x0100;

BOOL DevQueryCaps(HDC device, LONG start, LONG count, LONG* values);
