#pragma once

namespace morvane::support {

// One visitor made of several lambdas, for std::visit over a closed variant:
// a missing alternative fails to compile instead of falling through.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

}  // namespace morvane::support
