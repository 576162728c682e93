#pragma once
// The engine's one error type. The first seven variants wrap another
// component's error and display exactly that error's text; the others have
// a fixed text, some followed by a text of their own.

#include "morvane/cache/error.hpp"
#include "morvane/compositor/error.hpp"
#include "morvane/decoder/error.hpp"
#include "morvane/encoder/error.hpp"
#include "morvane/models/error.hpp"
#include "morvane/models/io_error.hpp"
#include "morvane/probe/error.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <variant>

namespace morvane::engine {

class EngineError {
public:
    // Variants in their fixed order.
    enum class Kind {
        Compositor,
        Encode,
        Model,
        Decode,
        Probe,
        Cache,
        Io,
        ImportFailed,
        MediaNotFound,
        Preview,
        Export,
        ExportCancelled,
        NoClipsToLink,
    };

    struct ImportFailed {
        std::string text;
    };
    // The path of the media file that is missing.
    struct MediaNotFound {
        std::string path;
    };
    struct Preview {
        std::string text;
    };
    struct Export {
        std::string text;
    };
    struct ExportCancelled {};
    // A link command that names no clip at all. A single clip is fine: it
    // leaves its group for a link of its own.
    struct NoClipsToLink {};

    // An operating-system I/O failure, also of the frame cache's files.
    // GPU and compositor failures are the Compositor variant.
    using Io = models::IoError;

    using Payload = std::variant<compositor::CompositorError, encoder::EncodeError, models::ModelError,
                                 decoder::DecodeError, probe::ProbeError, cache::DiskCacheError, Io, ImportFailed,
                                 MediaNotFound, Preview, Export, ExportCancelled, NoClipsToLink>;

    // Every wrapped error converts implicitly, so an engine operation can
    // pass a component's failure on unchanged.
    EngineError(compositor::CompositorError e) : payload_(std::move(e)) {}
    EngineError(encoder::EncodeError e) : payload_(std::move(e)) {}
    EngineError(models::ModelError e) : payload_(std::move(e)) {}
    EngineError(decoder::DecodeError e) : payload_(std::move(e)) {}
    EngineError(probe::ProbeError e) : payload_(std::move(e)) {}
    EngineError(cache::DiskCacheError e) : payload_(std::move(e)) {}
    EngineError(Io e) : payload_(std::move(e)) {}
    EngineError(ImportFailed e) : payload_(std::move(e)) {}
    EngineError(MediaNotFound e) : payload_(std::move(e)) {}
    EngineError(Preview e) : payload_(std::move(e)) {}
    EngineError(Export e) : payload_(std::move(e)) {}
    EngineError(ExportCancelled e) : payload_(e) {}
    EngineError(NoClipsToLink e) : payload_(e) {}

    static EngineError import_failed(std::string text) { return ImportFailed{std::move(text)}; }
    static EngineError media_not_found(std::string path) { return MediaNotFound{std::move(path)}; }
    static EngineError preview(std::string text) { return Preview{std::move(text)}; }
    static EngineError export_failed(std::string text) { return Export{std::move(text)}; }
    static EngineError export_cancelled() { return ExportCancelled{}; }
    static EngineError no_clips_to_link() { return NoClipsToLink{}; }

    Kind kind() const { return static_cast<Kind>(payload_.index()); }
    const Payload& payload() const { return payload_; }
    // The wrapped error or the variant's record, or null for another variant.
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&payload_);
    }

    // The display text: a wrapped error's own text with no prefix, else
    // "import failed: {}", "media file not found: {}", "preview: {}",
    // "export: {}", "export cancelled" or "no clips to link".
    std::string message() const;

private:
    Payload payload_;
};

}  // namespace morvane::engine

template <>
struct fmt::formatter<morvane::engine::EngineError> : fmt::formatter<std::string> {
    auto format(const morvane::engine::EngineError& e, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(e.message(), ctx);
    }
};
