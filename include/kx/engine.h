/* The whole engine API. A host that would rather have the ready-made compile, run and edit calls uses <kx/host.h>. */
#ifndef KX_ENGINE_H
#define KX_ENGINE_H

#include <kx/base.h>
#include <kx/classes.h>
#include <kx/compile.h>
#include <kx/context.h>
#include <kx/dates.h>
#include <kx/dialogs.h>
#include <kx/file_system.h>
#include <kx/find.h>
#include <kx/format.h>
#include <kx/globals.h>
#include <kx/help.h>
#include <kx/hooks.h>
#include <kx/instance.h>
#include <kx/invoke.h>
#include <kx/memory.h>
#include <kx/modules.h>
#include <kx/registration.h>
#include <kx/thread.h>
#include <kx/values.h>

#endif
