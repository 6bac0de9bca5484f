#!/bin/sh
# Fails when an object file of the pools, arrays (the matrix inverse
# included) and run-time strings refers to the heap (malloc and friends,
# operator new/delete). Arguments: the object files.
status=0
checked=0
for object in "$@"; do
  case "$object" in
    *modellib/temp_pools.cpp.o|*modellib/array_core.cpp.o|*modellib/real_array.cpp.o) ;;
    *modellib/integer_array.cpp.o|*modellib/boolean_array.cpp.o) ;;
    *modellib/string_array.cpp.o|*modellib/runtime_strings.cpp.o) ;;
    *modellib/matrix_inverse.cpp.o) ;;
    *) continue ;;
  esac
  checked=$((checked + 1))
  found=$(nm -uC "$object" | grep -E ' (malloc|calloc|realloc|free|posix_memalign|aligned_alloc|strdup)$|operator new|operator delete')
  if [ -n "$found" ]; then
    echo "$object uses the heap:"; echo "$found"; status=1
  else
    echo "$object: no heap use"
  fi
done
[ "$checked" -eq 8 ] || { echo "expected 8 objects, found $checked"; exit 1; }
exit $status
