/*
 * Gives the text for an engine error. Errors passed up from the compositor, encoder, decoder,
 * probe, models or cache keep their own wording, while the engine's own kinds get a short prefix
 * or a fixed sentence here.
 */
#include "morvane/engine/error.hpp"

#include "morvane/support/overloaded.hpp"

namespace morvane::engine {
namespace {

using support::Overloaded;

}  // namespace

// There is no catch-all branch, so a payload type that none of these lambdas accepts stops the
// build until it gets one. An ImportFailed whose text is "bad header" reads "import failed: bad
// header".
std::string EngineError::message() const {
    return std::visit(Overloaded{
                          [](const compositor::CompositorError& e) { return e.message(); },
                          [](const encoder::EncodeError& e) { return e.message(); },
                          [](const models::ModelError& e) { return e.message(); },
                          [](const decoder::DecodeError& e) { return e.message(); },
                          [](const probe::ProbeError& e) { return e.message(); },
                          [](const cache::DiskCacheError& e) { return e.message(); },
                          [](const Io& e) { return e.message(); },
                          [](const ImportFailed& e) { return fmt::format("import failed: {}", e.text); },
                          [](const MediaNotFound& e) { return fmt::format("media file not found: {}", e.path); },
                          [](const Preview& e) { return fmt::format("preview: {}", e.text); },
                          [](const Export& e) { return fmt::format("export: {}", e.text); },
                          [](const ExportCancelled&) { return std::string("export cancelled"); },
                          [](const NoClipsToLink&) { return std::string("no clips to link"); },
                      },
                      payload_);
}

}  // namespace morvane::engine
