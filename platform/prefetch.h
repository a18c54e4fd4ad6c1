// Asking the processor early for the cache line that holds an address, for
// a loop that will read it a few steps later.
//
// GCC 12 at -O2 drops __builtin_prefetch calls that stand two in a row (its
// dead-code pass takes them for unused), so on x86 the instruction is written
// out; the asm is volatile and is kept wherever it is written.  The address is
// only named, never read: a line that is not there costs nothing.
#pragma once

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

inline void PrefetchLine(const void* p)
{
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
}
// Asks for the line to be written to (a processor without prefetchw runs
// it as no operation).
inline void PrefetchLineForWrite(const void* p)
{
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
}

#else

inline void PrefetchLine(const void* p)
{
    __builtin_prefetch(p);
}
inline void PrefetchLineForWrite(const void* p)
{
    __builtin_prefetch(p, 1);
}

#endif
