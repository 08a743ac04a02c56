-- The root class of the providers behind provider-based libraries.
local Prototype = require "ZolvinPrototype"

return Prototype:newClass( "ZolvinProvider" )
