#pragma once
// The desktop build's mesh: the Recast steps over the planned grid, packed into one solo
// Detour mesh, with Detour's objects owned through unique_ptr.

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>

#include "platform/nav/nav_backend.h"

namespace sp::nav {

struct DetourDeleter {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, DetourDeleter>;
using QueryPtr = std::unique_ptr<dtNavMeshQuery, DetourDeleter>;
using CrowdPtr = std::unique_ptr<dtCrowd, DetourDeleter>;

// The mesh, or nullptr with the step that failed (or found nothing walkable) in `result`.
NavMeshPtr build_detour_mesh(const MeshInput& input, BuildResult& result);

}  // namespace sp::nav
