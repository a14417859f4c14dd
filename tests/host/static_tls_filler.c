/* A library that takes a block of the thread storage the loader sets up with
 * each thread, as some libraries do: loaded with dlopen, the block comes out
 * of the loader's small reserve. */
__attribute__((tls_model("initial-exec"))) __thread char t_fillerBlock[64];

char* dv_filler_block(void) { return t_fillerBlock; }
