// A per-thread cache object on the heap, made on first use and freed when
// the thread ends. Only pointers and a flag live in thread-local storage,
// so the library's thread-local block stays small, and no thread-local
// destructor of the cache itself can leave a dangling object behind: at
// process exit the main thread's thread-local destructors run before the
// static destructors, and a host that stops the library from a static
// destructor then gets null here and works without the cache.
//
//   if (Cache* cache = uni::threadCache<Cache>()) return cache->find(key);
//   return lookUp(key);
#pragma once

namespace uni {

template <class T>
T* threadCache() {
  thread_local T* object = nullptr;
  thread_local bool released = false;
  if (object || released) return object;
  struct Release {
    ~Release() {
      delete object;
      object = nullptr;
      released = true;
    }
  };
  // Made (and its destructor registered) before the object, so that it
  // runs when the thread ends.
  thread_local Release release;
  (void)release;
  object = new T;
  return object;
}

}  // namespace uni
