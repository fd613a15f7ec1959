#pragma once
// What a bullet's strike throws up, from what it strikes: sparks off metal, splinters off
// wood, a red mist off a soldier or the player, dust off stone, sand, asphalt and the rest.

#include <string_view>

#include "core/fields.h"

namespace sp {

class GameObject;

enum class ImpactSurface { dust, sparks, splinters, mist };

// The surface a texture of that name shows; dust for a name it does not know.
ImpactSurface impact_surface_of_texture(std::string_view texture);

// The surface of `part` (the collider struck) within `body` (its body, may be the same or
// null): mist on a soldier or the player, else by the texture of the first drawn mesh on the
// part, the body or their children; dust when nothing says otherwise.
ImpactSurface impact_surface_of(GameObject* part, GameObject* body);

// A shooter's effects for a strike, one per surface; an unset one falls back to the dust.
struct ImpactEffects {
    const TemplateRef& dust;
    const TemplateRef& sparks;
    const TemplateRef& splinters;
    const TemplateRef& mist;

    const TemplateRef& for_surface(ImpactSurface surface) const;
};

}  // namespace sp
