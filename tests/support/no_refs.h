#pragma once
// A reference resolver with nothing to resolve: field codecs are read on their own, and any
// object or template reference in the value is an error.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/fields.h"

namespace sp::test {

class NoRefs final : public RefResolver {
public:
    ObjRef object(std::string_view, std::string& error) override {
        error = "no objects here";
        return {};
    }
    ObjRef template_root(std::string_view, std::string& error) override {
        error = "no templates here";
        return {};
    }
    const std::filesystem::path& asset_dir() const override { return dir_; }

private:
    std::filesystem::path dir_;
};

}  // namespace sp::test
