// Ahead of the replay runner for node (--pre-js): the environment variable the program reads
// to choose its kernel, VELMORA_KERNELS, passed from node's environment into the program's,
// which otherwise holds emscripten's defaults only. The program's constructors, which read it,
// run after preRun.
Module['preRun'] = (Module['preRun'] || []).concat([function () {
    if (typeof process !== 'undefined' && process.env.VELMORA_KERNELS !== undefined) {
        ENV['VELMORA_KERNELS'] = process.env.VELMORA_KERNELS;
    }
}]);
