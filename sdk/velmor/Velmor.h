/* Everything a plug-in or system component needs: include this one header. */
#ifndef VELMOR_SDK_VELMOR_H
#define VELMOR_SDK_VELMOR_H

#include "velmor/Abi.h"
#include "velmor/Dispatchable.h"
#include "velmor/DspModule.h"
#include "velmor/GeneralModule.h"
#include "velmor/InputModule.h"
#include "velmor/OutputModule.h"
#include "velmor/PlaylistManagerApi.h"
#include "velmor/ServiceApis.h"
#include "velmor/ServiceCodes.h"
#include "velmor/ServiceGuids.h"
#include "velmor/SystemComponent.h"
#include "velmor/TitleFormatApi.h"
#include "velmor/VisModule.h"

#endif
