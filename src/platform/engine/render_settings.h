#pragma once
#include <string>

#include <glm/glm.hpp>

namespace engine {

/// A scene's render settings: the sky material (by name) and the ambient light colour. Each scene
/// holds its own, starting from these defaults unless its layout sets them.
class RenderSettings {
public:
    [[nodiscard]] const std::string& sky() const { return sky_; }
    void setSky(std::string material) { sky_ = std::move(material); }
    [[nodiscard]] glm::vec4 ambient() const { return ambient_; }
    void setAmbient(glm::vec4 colour) { ambient_ = colour; }

private:
    std::string sky_ = "DaySky";
    glm::vec4 ambient_{1.0f};
};

}  // namespace engine
