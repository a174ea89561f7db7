// Invariants the engine keeps, checked where they can break:
//     PF_CHECK(c.kindIdx_ < m.size() && m[c.kindIdx_] == &c, "a component's back-index points at its slot");
// stops the program with the invariant's words, the condition, the file and the line. On in test
// and sanitizer builds (CMake option PARTFORGE_CHECKS, which ./test turns on), compiled out in the
// builds that play and time the game: the condition is then not evaluated, so it must have no
// effect of its own.
#pragma once

namespace pf {
[[noreturn]] void InvariantBroken(const char* invariant, const char* condition, const char* file, int line);
}  // namespace pf

#if defined(PF_CHECKS) && PF_CHECKS
#define PF_CHECK(cond, invariant) \
    ((cond) ? static_cast<void>(0) : ::pf::InvariantBroken(invariant, #cond, __FILE__, __LINE__))
#else
#define PF_CHECK(cond, invariant) static_cast<void>(sizeof((cond) ? 1 : 0))
#endif
