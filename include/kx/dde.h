/* The DDE functions of scripts, which hold conversations with other programs on the session bus; docs/servers.md shows
 * the other side. Each exchange waits one second at most, serving the host's windows meanwhile.
 *
 * A bad channel, a refused conversation and a missing bus are error 51 on the context. An exchange that fails is no
 * error: DDEAPPRETURNCODE tells of it. A null text is an empty one.
 */
#ifndef KX_DDE_H
#define KX_DDE_H

#include <kx/base.h>
#include <kx/values.h>

/** A server's answer to an exchange. */
enum { MOX_DDE_ACKNOWLEDGED = 0x8000, MOX_DDE_BUSY = 0x4000, MOX_DDE_SERVER_BITS = 0x00FF };

/** How the last exchange, or the last attempt at a conversation, went; 0 when it went well. */
enum {
    MOX_DDE_ERROR_BUSY = 0x4001,
    MOX_DDE_ERROR_REQUEST_TIMEOUT = 0x4002,
    MOX_DDE_ERROR_EXECUTE_TIMEOUT = 0x4005,
    MOX_DDE_ERROR_NOT_PROCESSED = 0x4009,
    MOX_DDE_ERROR_NO_CONVERSATION = 0x400A,
    MOX_DDE_ERROR_POKE_TIMEOUT = 0x400B,
    MOX_DDE_ERROR_REENTERED = 0x400D, /**< Another exchange of the instance was still waiting. */
    MOX_DDE_ERROR_SERVER_DIED = 0x400E
};

/** Gives an instance its DDE client and the six functions, as its creation does. 7 when memory runs out, and 1 if
 *  they cannot be registered for another reason. */
KX_API MOXSTATUS MOXDDE(HMOX instance) KX_NOEXCEPT;

/** Opens a conversation, and gives its channel: the lowest free number from 0. */
KX_API int16_t DDEINITIATE(MOX_HCONTEXT context, const char* application, const char* topic) KX_NOEXCEPT;
KX_API void DDETERMINATE(MOX_HCONTEXT context, int16_t channel) KX_NOEXCEPT;

/** Gives the server's answer, or 0 when none came. */
KX_API int32_t DDEEXECUTE(MOX_HCONTEXT context, int16_t channel, const char* command) KX_NOEXCEPT;
KX_API void DDEPOKE(MOX_HCONTEXT context, int16_t channel, const char* item, const char* data) KX_NOEXCEPT;

/** The item's text up to its first NUL, which the caller owns. Empty for a failure, and beyond 32,767 bytes. */
KX_API StringDescr DDEREQUEST(MOX_HCONTEXT context, int16_t channel, const char* item) KX_NOEXCEPT;

/** A MOX_DDE_ERROR_ value, or 0. */
KX_API int16_t DDEAPPRETURNCODE(MOX_HCONTEXT context) KX_NOEXCEPT;

#endif
