/* The whole engine API. A host that would rather have the ready-made compile, run and edit calls uses <kx/host.h>. */
#ifndef KX_ENGINE_H
#define KX_ENGINE_H

#include <kx/base.h>
#include <kx/classes.h>
#include <kx/dates.h>
#include <kx/globals.h>
#include <kx/hooks.h>
#include <kx/instance.h>
#include <kx/invoke.h>
#include <kx/thread.h>

#endif
