#pragma once
// The JS bridge to @recast-navigation/core (recast_bridge.js, linked with --js-library). Each
// navigation world has a handle; points and agent settings cross as float arrays, the agent
// settings as nav::AgentParams' seven floats in their order, an agent's state as six floats
// (position, velocity) in nav::AgentState's order.

#include <cstdint>

extern "C" {

// 1 when the module is loaded; else 0 with the reason in `reason`.
int sp_recast_ready(char* reason, int capacity);
int sp_recast_open();
void sp_recast_close(int world);
// Drops the world's query and crowd; the mesh is freed on its own, by sp_recast_free_mesh.
void sp_recast_clear(int world);
// Builds a mesh and puts it in use with a new query and crowd; its handle into `*mesh`.
int sp_recast_build(int world, const float* verts, int vertex_count, const int* tris,
                    int triangle_count, int walkable_triangles, const char* plan_json,
                    int* polygons, int* mesh, char* log, int log_capacity);
// Puts a mesh built before in use with a new query and crowd (the plan's "crowd" and
// "queryNodes"); a nav::BuildOutcome value.
int sp_recast_reuse(int world, int mesh, const char* plan_json);
void sp_recast_free_mesh(int mesh);
uint32_t sp_recast_nearest(int world, const float* p, const float* reach, float* out);
int sp_recast_path(int world, uint32_t from_poly, const float* from, uint32_t to_poly,
                   const float* to, int max_polys, float* corners, int max_corners);
int sp_recast_crowd_add(int world, const float* at, const float* params, int flags, float* state);
void sp_recast_crowd_remove(int world, int slot);
void sp_recast_crowd_params(int world, int slot, const float* params, int flags);
void sp_recast_crowd_move(int world, int slot, uint32_t poly, const float* at);
void sp_recast_crowd_stop(int world, int slot);
void sp_recast_crowd_step(int world, float dt, float* states);
}
