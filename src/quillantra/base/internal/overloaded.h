// SPDX-License-Identifier: MIT
#pragma once

namespace quillantra {

// One visitor made of several lambdas, for std::visit over a variant:
//
//   std::visit(Overloaded{[](const A& a) { ... }, [](const B& b) { ... }}, value);
template <typename... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace quillantra
