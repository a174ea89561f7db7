// The standard coroutine names for every standard library the game builds with. The web build's
// library (libc++ 13) keeps them in <experimental/coroutine>, namespace std::experimental; the
// compiler looks them up there too, so bringing the names into std is all it takes.
#pragma once
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
