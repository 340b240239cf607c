#pragma once
// What the host passes to DBSync as its "database handle": a host-owned descriptor naming
// the host's Qt SQL connection and the database session it belongs to. Plain C layout, as
// it crosses the library boundary.
#ifdef __cplusplus
extern "C" {
#endif

#define VELMORA_HOST_HANDLE_MAGIC 0x564C4D48u   /* "VLMH" */

typedef struct VelmoraHostHandle {
    unsigned int magic;            /* VELMORA_HOST_HANDLE_MAGIC */
    const char *connectionName;    /* QSqlDatabase connection name, UTF-8 */
    const char *sessionName;       /* database session, "Default" for the host's own */
} VelmoraHostHandle;

#ifdef __cplusplus
}
#endif
