#pragma once

/// 1 when this translation unit is compiled under AddressSanitizer (either compiler's way of
/// saying so), else 0. Pools that keep freed memory for reuse tell the sanitizer which of
/// their bytes no one may touch then (KELVO_POISON_BYTES), so that it still sees an overrun
/// past a block or a use after a free.
#if defined(__SANITIZE_ADDRESS__)
#define KELVO_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVO_ADDRESS_SANITIZED 1
#else
#define KELVO_ADDRESS_SANITIZED 0
#endif
#else
#define KELVO_ADDRESS_SANITIZED 0
#endif

/// KELVO_POISON_BYTES(start, bytes): an access to the bytes is reported until they are
/// unpoisoned; KELVO_UNPOISON_BYTES(start, bytes) makes them usable again. A pool poisons
/// what it keeps and the tail of a block beyond the size asked, unpoisons what it hands out,
/// and unpoisons memory before it goes back to the allocator. Nothing outside the sanitizer.
///
/// Macros, not inline functions: a sanitizer build links test code compiled without the
/// sanitizer, and an inline function's copy from there (that does nothing) could serve the
/// product's calls too. Only code compiled with the sanitizer may decide what is poisoned.
#if KELVO_ADDRESS_SANITIZED
#include <sanitizer/asan_interface.h>
#define KELVO_POISON_BYTES(in_start, in_bytes) ASAN_POISON_MEMORY_REGION((in_start), (in_bytes))
#define KELVO_UNPOISON_BYTES(in_start, in_bytes) ASAN_UNPOISON_MEMORY_REGION((in_start), (in_bytes))
#else
#define KELVO_POISON_BYTES(in_start, in_bytes) ((void)(in_start), (void)(in_bytes))
#define KELVO_UNPOISON_BYTES(in_start, in_bytes) ((void)(in_start), (void)(in_bytes))
#endif
