// UBSan checks every call through a polymorphic object against a small cache of the types it has
// already checked, and the branch that check takes, found or not, is coverage like any other. The
// cache outlives an input: what it holds depends on the inputs run before, so one input reaches
// other features after other inputs. A run then keeps finding "new" features that say nothing of
// the readers, and two passes over the same corpus count different edges. Emptying the cache
// before each input makes what an input reaches its own; each type is checked afresh, in full.
#pragma once

#include <cstdint>
#include <cstring>

// The runtime's cache, of this size in the code clang emits for the check. Weak, so that a build
// without the check still links.
extern "C" __attribute__((weak)) uintptr_t __ubsan_vptr_type_cache[128];

inline void EsvaziarCacheDeTipos() {
  if (__ubsan_vptr_type_cache != nullptr)
    std::memset(__ubsan_vptr_type_cache, 0, sizeof __ubsan_vptr_type_cache);
}
