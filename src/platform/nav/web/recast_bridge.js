// The browser build's Recast/Detour: web/recast_backend.cpp calls these functions, which drive
// @recast-navigation/core (the maintained wasm build of the same library, with its own heap).
// The npm module is an ES module: it is imported and initialised before main() runs, under a
// run dependency taken in preRun. Its URL is Module.recastCoreUrl when set (the tests point it
// into web/node_modules), else ./recast/core/index.mjs beside the game's script.
//
// Numbers cross as arguments; arrays cross through the game's heap, the build's triangles in
// one copy in and the crowd's positions and velocities in one copy out per step.

mergeInto(LibraryManager.library, {
  $RecastNav: {
    core: null,    // the initialised module
    failure: '',   // why it could not be loaded
    worlds: {},    // handle -> one world's query and crowd
    meshes: {},    // handle -> a built mesh, shared by the worlds using it and the kept ones
    next: 1,

    load: function () {
      var url = Module['recastCoreUrl'] || './recast/core/index.mjs';
      addRunDependency('recast-navigation');
      import(url)
        .then(function (core) {
          return core.init().then(function () {
            RecastNav.core = core;
          });
        })
        .catch(function (e) {
          RecastNav.failure = 'Recast/Detour (' + url + ') did not load: ' + e;
          err('navigation: ' + RecastNav.failure);
        })
        .finally(function () {
          removeRunDependency('recast-navigation');
        });
    },

    // Frees a world's query and crowd; the handle stays usable for the next build. Its mesh
    // stays until sp_recast_free_mesh.
    clear: function (w) {
      if (w.crowd) w.crowd.destroy();
      if (w.query) w.query.destroy();
      w.crowd = w.query = null;
    },

    // A new query and crowd on `navMesh` for the world; `result.stage` names the one under way.
    attach: function (w, navMesh, plan, result) {
      var core = RecastNav.core;
      result.stage = 'query';
      w.query = new core.NavMeshQuery(navMesh, {maxNodes: plan.queryNodes});
      result.stage = 'crowd';
      w.crowd = new core.Crowd(navMesh, {maxAgents: plan.crowd.maxAgents,
                                         maxAgentRadius: plan.crowd.maxAgentRadius});
      var avoid = w.crowd.raw.getObstacleAvoidanceParams(0);
      avoid.velBias = plan.crowd.velocityBias;
      avoid.adaptiveDivs = plan.crowd.divisions;
      avoid.adaptiveRings = plan.crowd.rings;
      avoid.adaptiveDepth = plan.crowd.depth;
      w.crowd.raw.setObstacleAvoidanceParams(0, avoid);
    },

    // The values of nav::BuildOutcome (nav_backend.h), in its order.
    outcome: {
      built: 0, nothing_walkable: 1, no_recast: 2, voxel_grid: 3, voxelise: 4, solid_fill: 5,
      walkable_spans: 6, erode: 7, regions: 8, contours: 9, polygons: 10, height_detail: 11,
      pack: 12, load: 13, query: 14, crowd: 15,
    },

    // The Recast steps of the desktop build, one for one, over the planned grid. Returns the
    // outcome's name, the mesh in `result.navMesh` when built; `made` collects what must be
    // freed afterwards, `result.stage` names the step under way (what failed, should Recast
    // throw).
    buildMesh: function (verts, tris, walkableTris, plan, made, result) {
      var core = RecastNav.core, Recast = core.Recast;
      var stage = function (name) { result.stage = name; return name; };
      var nv = verts.length / 3, nt = tris.length / 3;
      var ctx = result.ctx = made(new core.RecastBuildContext());
      stage('voxelise');
      var v = made(new core.FloatArray());
      v.copy(verts);
      var t = made(new core.IntArray());
      t.copy(tris);
      var areas = made(new core.UnsignedCharArray());
      areas.copy(new Uint8Array(nt));  // RC_NULL_AREA: the fill stays solid
      core.markWalkableTriangles(ctx, plan.walkableSlope, v, nv, t, walkableTris, areas);

      var hf = core.allocHeightfield();
      made({destroy: function () { core.freeHeightfield(hf); }});
      if (!core.createHeightfield(ctx, hf, plan.width, plan.height, plan.bmin, plan.bmax, plan.cs,
                                  plan.ch))
        return stage('voxel_grid');
      if (!core.rasterizeTriangles(ctx, v, nv, t, areas, nt, hf, plan.walkableClimb))
        return stage('voxelise');
      core.filterLowHangingWalkableObstacles(ctx, plan.walkableClimb, hf);
      core.filterLedgeSpans(ctx, plan.walkableHeight, plan.walkableClimb, hf);
      core.filterWalkableLowHeightSpans(ctx, plan.walkableHeight, hf);

      var chf = core.allocCompactHeightfield();
      made({destroy: function () { core.freeCompactHeightfield(chf); }});
      if (!core.buildCompactHeightfield(ctx, plan.walkableHeight, plan.walkableClimb, hf, chf))
        return stage('walkable_spans');
      if (!core.erodeWalkableArea(ctx, plan.walkableRadius, chf)) return stage('erode');
      if (!core.buildRegionsMonotone(ctx, chf, 0, plan.minRegionArea, plan.mergeRegionArea))
        return stage('regions');
      var contours = core.allocContourSet();
      made({destroy: function () { core.freeContourSet(contours); }});
      if (!core.buildContours(ctx, chf, plan.maxSimplificationError, plan.maxEdgeLen, contours,
                              Recast.RC_CONTOUR_TESS_WALL_EDGES))
        return stage('contours');
      if (contours.nconts() === 0) return 'nothing_walkable';
      var polys = core.allocPolyMesh();
      made({destroy: function () { core.freePolyMesh(polys); }});
      if (!core.buildPolyMesh(ctx, contours, plan.maxVertsPerPoly, polys))
        return stage('polygons');
      var detail = core.allocPolyMeshDetail();
      made({destroy: function () { core.freePolyMeshDetail(detail); }});
      stage('height_detail');
      if (!core.buildPolyMeshDetail(ctx, polys, chf, plan.detailSampleDist,
                                    plan.detailSampleMaxError, detail))
        return stage('height_detail');
      var count = polys.npolys();
      if (count === 0) return 'nothing_walkable';
      for (var i = 0; i < count; ++i)
        polys.setFlags(i, polys.areas(i) === Recast.RC_WALKABLE_AREA ? plan.walkableFlag : 0);

      stage('pack');
      var params = made(new core.NavMeshCreateParams());
      params.setPolyMeshCreateParams(polys);
      params.setPolyMeshDetailCreateParams(detail);
      params.setWalkableHeight(plan.agentHeight);
      params.setWalkableRadius(plan.agentRadius);
      params.setWalkableClimb(plan.agentMaxClimb);
      var lo = polys.bmin(), hi = polys.bmax();
      params.setBoundsMin([lo.x, lo.y, lo.z]);
      params.setBoundsMax([hi.x, hi.y, hi.z]);
      params.setCellSize(plan.cs);
      params.setCellHeight(plan.ch);
      params.setBuildBvTree(true);
      var data = core.createNavMeshData(params);
      if (!data.success) return stage('pack');
      stage('load');
      var navMesh = new core.NavMesh();
      // A solo mesh takes the data and frees it with itself.
      if (!navMesh.initSolo(data.navMeshData)) {
        data.navMeshData.destroy();
        navMesh.destroy();
        return stage('load');
      }
      result.navMesh = navMesh;
      result.polygons = count;
      return 'built';
    },

    // Recast's log lines as "<category letter> <text>\n": e(rror), w(arning), p(rogress).
    logText: function (ctx) {
      var core = RecastNav.core, text = '';
      ctx.logs.forEach(function (line) {
        var c = line.category === core.Recast.RC_LOG_ERROR ? 'e'
          : line.category === core.Recast.RC_LOG_WARNING ? 'w' : 'p';
        text += c + ' ' + line.msg + '\n';
      });
      return text;
    },

    vec: function (ptr) {
      var i = ptr >> 2;
      return {x: HEAPF32[i], y: HEAPF32[i + 1], z: HEAPF32[i + 2]};
    },

    // The agent settings at `ptr` (nav::AgentParams: radius, height, max speed, max
    // acceleration, collision query range, path optimisation range, separation weight) into
    // the world's one reusable Detour parameter block.
    agentParams: function (w, ptr, flags) {
      var p = w.params, i = ptr >> 2;
      p.radius = HEAPF32[i];
      p.height = HEAPF32[i + 1];
      p.maxSpeed = HEAPF32[i + 2];
      p.maxAcceleration = HEAPF32[i + 3];
      p.collisionQueryRange = HEAPF32[i + 4];
      p.pathOptimizationRange = HEAPF32[i + 5];
      p.separationWeight = HEAPF32[i + 6];
      p.updateFlags = flags;
      p.obstacleAvoidanceType = 0;
      p.queryFilterType = 0;
      return p;
    },

    // One agent's position and velocity into the six floats at `ptr`.
    readAgent: function (w, slot, ptr) {
      var ag = w.crowd.raw.getAgent(slot), i = ptr >> 2;
      HEAPF32[i] = ag.get_npos(0);
      HEAPF32[i + 1] = ag.get_npos(1);
      HEAPF32[i + 2] = ag.get_npos(2);
      HEAPF32[i + 3] = ag.get_vel(0);
      HEAPF32[i + 4] = ag.get_vel(1);
      HEAPF32[i + 5] = ag.get_vel(2);
    },
  },
  $RecastNav__postset: 'addOnPreRun(RecastNav.load);',

  sp_recast_ready__deps: ['$RecastNav'],
  sp_recast_ready: function (reason, capacity) {
    if (RecastNav.core) return 1;
    stringToUTF8(RecastNav.failure || 'Recast/Detour was never loaded', reason, capacity);
    return 0;
  },

  sp_recast_open__deps: ['$RecastNav'],
  sp_recast_open: function () {
    var h = RecastNav.next++;
    RecastNav.worlds[h] = {query: null, crowd: null, slots: new Set(),
                           params: new RecastNav.core.Raw.Module.dtCrowdAgentParams()};
    return h;
  },

  sp_recast_close__deps: ['$RecastNav'],
  sp_recast_close: function (h) {
    var w = RecastNav.worlds[h];
    RecastNav.clear(w);
    RecastNav.core.Raw.destroy(w.params);
    delete RecastNav.worlds[h];
  },

  sp_recast_clear__deps: ['$RecastNav'],
  sp_recast_clear: function (h) {
    var w = RecastNav.worlds[h];
    RecastNav.clear(w);
    w.slots.clear();
  },

  // Builds a mesh from the triangles (the first `walkableTris` may be walkable, the rest are
  // solid fill) and the plan (JSON) and puts it in use with a new query and crowd. Recast's log
  // goes to `log` as lines; returns a nav::BuildOutcome value, the polygon count in
  // `*polygons` and the mesh's handle in `*mesh`.
  sp_recast_build__deps: ['$RecastNav'],
  sp_recast_build: function (h, verts, nverts, tris, ntris, walkableTris, planJson, polygons,
                             mesh, log, logCapacity) {
    var w = RecastNav.worlds[h];
    var plan = JSON.parse(UTF8ToString(planJson));
    var owned = [];
    var made = function (o) { owned.push(o); return o; };
    var result = {polygons: 0, ctx: null, stage: 'voxelise', navMesh: null};
    var outcome, trouble = '';
    try {
      outcome = RecastNav.buildMesh(HEAPF32.subarray(verts >> 2, (verts >> 2) + 3 * nverts),
                                    HEAP32.subarray(tris >> 2, (tris >> 2) + 3 * ntris),
                                    walkableTris, plan, made, result);
      if (outcome === 'built') RecastNav.attach(w, result.navMesh, plan, result);
    } catch (e) {
      outcome = result.stage;
      trouble = 'e ' + e + '\n';
    }
    stringToUTF8(trouble + (result.ctx ? RecastNav.logText(result.ctx) : ''), log, logCapacity);
    owned.reverse().forEach(function (o) { o.destroy(); });
    var handle = 0;
    if (outcome !== 'built') {
      RecastNav.clear(w);
      if (result.navMesh) result.navMesh.destroy();
    } else {
      handle = RecastNav.next++;
      RecastNav.meshes[handle] = result.navMesh;
    }
    HEAP32[mesh >> 2] = handle;
    HEAP32[polygons >> 2] = outcome === 'built' ? result.polygons : 0;
    return RecastNav.outcome[outcome];
  },

  // Puts the mesh `mesh` in use with a new query and crowd as a build of it would; a
  // nav::BuildOutcome value.
  sp_recast_reuse__deps: ['$RecastNav'],
  sp_recast_reuse: function (h, mesh, planJson) {
    var w = RecastNav.worlds[h];
    var plan = JSON.parse(UTF8ToString(planJson));
    var result = {stage: 'query'};
    try {
      RecastNav.attach(w, RecastNav.meshes[mesh], plan, result);
    } catch (e) {
      err('navigation: ' + e);
      RecastNav.clear(w);
      return RecastNav.outcome[result.stage];
    }
    return RecastNav.outcome.built;
  },

  sp_recast_free_mesh__deps: ['$RecastNav'],
  sp_recast_free_mesh: function (mesh) {
    RecastNav.meshes[mesh].destroy();
    delete RecastNav.meshes[mesh];
  },

  // The nearest mesh point within the box of half size `reach` (three floats) around `p`:
  // its polygon (0: none) and the point into `out`.
  sp_recast_nearest__deps: ['$RecastNav'],
  sp_recast_nearest: function (h, p, reach, out) {
    var w = RecastNav.worlds[h];
    var hit = w.query.findNearestPoly(RecastNav.vec(p), {halfExtents: RecastNav.vec(reach)});
    if (!hit.success || !hit.nearestRef) return 0;
    var i = out >> 2;
    HEAPF32[i] = hit.nearestPoint.x;
    HEAPF32[i + 1] = hit.nearestPoint.y;
    HEAPF32[i + 2] = hit.nearestPoint.z;
    return hit.nearestRef;
  },

  // The corners of the path between two mesh points into `corners` (three floats each, at most
  // `maxCorners`); their count, or 0 when the path falls short of the goal.
  sp_recast_path__deps: ['$RecastNav'],
  sp_recast_path: function (h, fromPoly, from, toPoly, to, maxPolys, corners, maxCorners) {
    var core = RecastNav.core, w = RecastNav.worlds[h];
    var a = RecastNav.vec(from), b = RecastNav.vec(to);
    fromPoly >>>= 0;
    toPoly >>>= 0;
    var path = w.query.findPath(fromPoly, toPoly, a, b, {maxPathPolys: maxPolys});
    try {
      var n = path.polys.size;
      // A partial path ends somewhere short of the goal: the goal cannot be reached.
      if (!path.success || n === 0 || path.polys.get(n - 1) !== toPoly ||
          core.statusDetail(path.status, core.Detour.DT_PARTIAL_RESULT))
        return 0;
      var straight = w.query.findStraightPath(a, b, path.polys,
                                              {maxStraightPathPoints: maxCorners});
      var count = straight.success ? straight.straightPathCount : 0;
      HEAPF32.set(straight.straightPath.getHeapView().subarray(0, 3 * count), corners >> 2);
      straight.straightPath.destroy();
      straight.straightPathFlags.destroy();
      straight.straightPathRefs.destroy();
      return count;
    } finally {
      path.polys.destroy();
    }
  },

  // Puts an agent in the crowd at the point `at` with the settings at `params`; its slot (-1
  // when the crowd is full), its position and velocity into `state`.
  sp_recast_crowd_add__deps: ['$RecastNav'],
  sp_recast_crowd_add: function (h, at, params, flags, state) {
    var w = RecastNav.worlds[h], p = RecastNav.vec(at);
    var slot = w.crowd.raw.addAgent([p.x, p.y, p.z], RecastNav.agentParams(w, params, flags));
    if (slot < 0) return -1;
    w.slots.add(slot);
    RecastNav.readAgent(w, slot, state);
    return slot;
  },

  sp_recast_crowd_remove__deps: ['$RecastNav'],
  sp_recast_crowd_remove: function (h, slot) {
    var w = RecastNav.worlds[h];
    w.crowd.raw.removeAgent(slot);
    w.slots.delete(slot);
  },

  sp_recast_crowd_params__deps: ['$RecastNav'],
  sp_recast_crowd_params: function (h, slot, params, flags) {
    var w = RecastNav.worlds[h];
    w.crowd.raw.updateAgentParameters(slot, RecastNav.agentParams(w, params, flags));
  },

  sp_recast_crowd_move__deps: ['$RecastNav'],
  sp_recast_crowd_move: function (h, slot, poly, at) {
    var p = RecastNav.vec(at);
    RecastNav.worlds[h].crowd.raw.requestMoveTarget(slot, poly >>> 0, [p.x, p.y, p.z]);
  },

  sp_recast_crowd_stop__deps: ['$RecastNav'],
  sp_recast_crowd_stop: function (h, slot) {
    RecastNav.worlds[h].crowd.raw.resetMoveTarget(slot);
  },

  // One crowd update, then every agent's position and velocity into `states` (six floats per
  // slot, by slot).
  sp_recast_crowd_step__deps: ['$RecastNav'],
  sp_recast_crowd_step: function (h, dt, states) {
    var w = RecastNav.worlds[h];
    w.crowd.update(dt);
    w.slots.forEach(function (slot) {
      RecastNav.readAgent(w, slot, states + 24 * slot);
    });
  },
});
