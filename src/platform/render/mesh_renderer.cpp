#include "platform/render/mesh_renderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "core/game_object.h"
#include "platform/render/effect_life.h"
#include "platform/render/effects.h"
#include "platform/render/view_shake.h"

namespace sp {

// The scale is applied first, along the shape's own axes, before the object's placement turns and
// moves it.
Mat4 MeshRenderer::model_matrix() const { return glm::scale(object().local_to_world(), size); }

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    t.field("shape", &MeshRenderer::shape);
    t.field("colour", &MeshRenderer::colour);
    t.field("texture", &MeshRenderer::texture);
    t.field("size", &MeshRenderer::size);
    t.field("tile", &MeshRenderer::tile);
}

void register_render_components() {
    TypeRegistry::global().add<MeshRenderer>("MeshRenderer");
    TypeRegistry::global().add<Billboard>("Billboard");
    TypeRegistry::global().add<ParticleBurst>("ParticleBurst");
    TypeRegistry::global().add<Tracer>("Tracer");
    TypeRegistry::global().add<ViewShake>("ViewShake");
    TypeRegistry::global().add<EffectLifetime>("EffectLifetime");
    TypeRegistry::global().add<LeaveBehind>("LeaveBehind");
}

}  // namespace sp
