#pragma once
// The SOAP runtime: remotable objects, registries, messages and proxies.
#include "platform/soap/Remotable.h"
#include "platform/soap/Registry.h"
#include "platform/soap/Message.h"
#include "platform/soap/Rio.h"
#include "platform/soap/SoapErrors.h"
