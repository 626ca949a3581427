#pragma once
// The compiler attributes hot paths use, spelt once: a compiler without them gets plain code.
// Not part of the precompiled header: only the files that tune a hot path include it.

#if defined(__GNUC__) || defined(__clang__)
// Inlined even where the compiler's own weighing would keep a call.
#define QD_FORCEINLINE __attribute__((always_inline)) inline
// The attribute alone, for a lambda or a member defined in its class.
#define QD_ALWAYS_INLINE __attribute__((always_inline))
#define QD_NOINLINE __attribute__((noinline))
// Seldom run: kept out of line and away from the hot code.
#define QD_COLD __attribute__((noinline, cold))
#define QD_HOT __attribute__((hot))
#define QD_LIKELY(Condition) __builtin_expect(!!(Condition), 1)
#define QD_UNLIKELY(Condition) __builtin_expect(!!(Condition), 0)
#else
#define QD_FORCEINLINE inline
#define QD_ALWAYS_INLINE
#define QD_NOINLINE
#define QD_COLD
#define QD_HOT
#define QD_LIKELY(Condition) (Condition)
#define QD_UNLIKELY(Condition) (Condition)
#endif

// Whether AddressSanitizer instruments this build: gcc defines __SANITIZE_ADDRESS__, clang 14
// answers only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QD_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QD_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef QD_ADDRESS_SANITIZER
#define QD_ADDRESS_SANITIZER 0
#endif
