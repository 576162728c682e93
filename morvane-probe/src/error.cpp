#include "morvane/probe/error.hpp"

namespace morvane::probe {

std::string ProbeError::message() const {
    switch (kind_) {
        case Kind::FailedToOpen: return "failed to open media";
        case Kind::Unsupported: return fmt::format("unsupported: {}", text_);
        case Kind::InvalidPath: return "path is not valid UTF-8";
    }
    return {};
}

}  // namespace morvane::probe
