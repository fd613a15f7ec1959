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
void sp_recast_clear(int world);
int sp_recast_build(int world, const float* verts, int vertex_count, const int* tris,
                    int triangle_count, int walkable_triangles, const char* plan_json,
                    int* polygons, char* log, int log_capacity);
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
