#include "ai/impact_surface.h"

#include <array>
#include <utility>

#include "ai/ai_internal.h"
#include "ai/soldier_health.h"
#include "core/game_object.h"
#include "platform/render/mesh_renderer.h"

namespace sp {

namespace {

// The game's textures that are not dust; the names the content generator draws.
constexpr std::array<std::pair<std::string_view, ImpactSurface>, 4> kTextures{{
    {"steel", ImpactSurface::sparks},
    {"metal", ImpactSurface::sparks},
    {"crate", ImpactSurface::splinters},
    {"wood", ImpactSurface::splinters},
}};

bool is_person(GameObject* obj) {
    if (!obj) return false;
    if (ai::find_up<SoldierHealth>(obj)) return true;
    for (const GameObject* g = obj; g; g = g->parent())
        if (g->compare_tag("Player") || g->compare_tag("HitBox") || g->compare_tag("Finish"))
            return true;
    return false;
}

const MeshRenderer* drawn_mesh(const GameObject* obj) {
    if (!obj) return nullptr;
    if (const MeshRenderer* m = obj->get_component<MeshRenderer>()) return m;
    for (const GameObject* child : obj->children())
        if (const MeshRenderer* m = child->get_component<MeshRenderer>()) return m;
    return nullptr;
}

}  // namespace

ImpactSurface impact_surface_of_texture(std::string_view texture) {
    for (const auto& [name, surface] : kTextures)
        if (texture == name) return surface;
    return ImpactSurface::dust;
}

const TemplateRef& ImpactEffects::for_surface(ImpactSurface surface) const {
    const TemplateRef* pick = &dust;
    switch (surface) {
        case ImpactSurface::sparks: pick = &sparks; break;
        case ImpactSurface::splinters: pick = &splinters; break;
        case ImpactSurface::mist: pick = &mist; break;
        case ImpactSurface::dust: break;
    }
    return *pick ? *pick : dust;
}

ImpactSurface impact_surface_of(GameObject* part, GameObject* body) {
    if (is_person(part) || is_person(body)) return ImpactSurface::mist;
    const MeshRenderer* mesh = drawn_mesh(part);
    if (!mesh) mesh = drawn_mesh(body);
    return mesh ? impact_surface_of_texture(mesh->texture.name) : ImpactSurface::dust;
}

}  // namespace sp
