/*
 * Turns an engine error into its message text and tells by the error's kind whether it is a
 * preview or a decode error.
 */
#include "frames_test_support.hpp"

namespace morvane::engine::test {

std::string text(const EngineError& error) { return error.message(); }

bool is_preview(const EngineError& error) { return error.kind() == EngineError::Kind::Preview; }

bool is_decode(const EngineError& error) { return error.kind() == EngineError::Kind::Decode; }

}  // namespace morvane::engine::test
