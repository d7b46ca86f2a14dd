// Basic types, handles and message-parameter helpers shared by every platform service.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = ULONG;
using APIRET = ULONG;
using PSZ = char*;
using PCSZ = const char*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Handles are opaque numbers; 0 never names anything.
using LHANDLE = ULONG;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HWND = LHANDLE;
using HDC = LHANDLE;
using HPS = LHANDLE;
using HPAL = LHANDLE;
using HMTX = LHANDLE;
using TID = ULONG;
inline constexpr LHANDLE NULLHANDLE = 0;

struct POINTL {
  LONG x;
  LONG y;
};

struct SIZEL {
  LONG cx;
  LONG cy;
};

struct RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
};

using MPARAM = void*;
using MRESULT = void*;

inline MPARAM MPFROMLONG(ULONG value) {
  return reinterpret_cast<MPARAM>(std::uintptr_t{value});
}
// Drops const only to fit the parameter type; the receiver must not write through it if the object
// is const.
inline MPARAM MPFROMP(const void* pointer) {
  return const_cast<void*>(pointer);
}
// Packs low into bits 0 to 15 and high into bits 16 to 31: low 0x1234 and high 2 give 0x00021234.
// Widening high to ULONG first keeps the shift unsigned, where a USHORT would be promoted to int.
inline MPARAM MPFROM2SHORT(USHORT low, USHORT high) {
  return MPFROMLONG(low | (ULONG{high} << 16));
}
// Keeps the low 32 bits only, so it undoes MPFROMLONG but cannot carry a 64-bit pointer from
// MPFROMP.
inline ULONG LONGFROMMP(MPARAM mp) {
  return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mp));
}
inline USHORT SHORT1FROMMP(MPARAM mp) {
  return static_cast<USHORT>(LONGFROMMP(mp) & 0xFFFF);
}
// The upper half of the 32-bit value: 0x00021234 gives 2.
inline USHORT SHORT2FROMMP(MPARAM mp) {
  return static_cast<USHORT>(LONGFROMMP(mp) >> 16);
}
inline MRESULT MRFROMLONG(ULONG value) {
  return MPFROMLONG(value);
}
inline ULONG LONGFROMMR(MRESULT mr) {
  return LONGFROMMP(mr);
}
