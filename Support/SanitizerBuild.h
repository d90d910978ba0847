#pragma once

/// 1 when this translation unit is compiled under AddressSanitizer (either compiler's way of
/// saying so), else 0. Pools that keep freed memory for reuse hand every block to the
/// allocator then, so that the sanitizer still sees each use after a free.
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
