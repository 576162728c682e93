// Writes the tool catalogue (the 38 edit tools, then describe_project) as
// pretty-printed JSON: to the file named by the first argument, or to
// standard output.

#include "morvane/ai/wire/catalogue.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string catalogue_text() {
    using morvane::ai::wire::ToolSpec;
    nlohmann::json tools = nlohmann::json::array();
    auto specs = morvane::ai::wire::tool_specs();
    specs.push_back(morvane::ai::wire::describe_project_spec());
    for (const ToolSpec& spec : specs) {
        tools.push_back({{"name", spec.name}, {"description", spec.description}, {"parameters", spec.parameters}});
    }
    return tools.dump(2) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string text = catalogue_text();
    if (argc < 2) {
        std::cout << text;
        return std::cout.good() ? 0 : 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "could not write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
