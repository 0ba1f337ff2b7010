// get-service --format json: a service's triggers, each with its numbers
// beside their names, so that a script can match either.
#pragma once

#include "core/service_triggers.h"

#include <string>
#include <vector>

// An array of objects: Type, TypeName, Action, ActionName, Subtype (the GUID
// as Microsoft writes it; null without one or when its bytes are not a GUID),
// SubtypeName (null when not known), SubtypeText (as Properties shows it) and
// DataItems: DataType, DataTypeName, Hex (every byte, "7530BCA3"), Strings
// (string items only), Number (a level or keyword that fits) and Text.
std::string triggers_json(const std::vector<ServiceTrigger>& triggers);
