-- The class system under the engine's Lua libraries. Classes and instances
-- are tables; every object's __index is itself, so that it can serve as the
-- metatable of the objects made from it, and lookups run object, class,
-- superclass, ... up to this root. `class` names an object's class (a
-- class's is itself), `super` a class's parent (the root's is itself), and
-- `__metatableOrig` the metatable an object was given at creation, which an
-- extension may replace for a while.

local type, rawget, setmetatable = type, rawget, setmetatable
local args = require "ZolvinArgs"

local Prototype = {}
Prototype.__index = Prototype
Prototype.super = Prototype
Prototype.class = Prototype
Prototype.name = "ZolvinPrototype"
Prototype._defaults = { newClassOptions = {}, anonymousCount = 0 }

-- The methods refuse a receiver that is no object (a call with a dot, or
-- on another value) at the game's line.
local function checkObject( self, name )
	args.receiver( self, name, "object", "class" )
end

function Prototype:isClass()
	checkObject( self, "isClass" )
	return rawget( self, "class" ) == self
end

function Prototype:isRoot()
	return self == Prototype
end

-- Makes an instance of the receiver. A class whose
-- shouldNewConvertFirstParameterToInstance is set turns a into the instance
-- and passes b to initialize; any other passes a.
function Prototype:new( a, b )
	checkObject( self, "new" )
	if a ~= nil and type( a ) ~= "table" then
		args.assertion( "Bad argument #1 to new() (Expected table. Got " .. type( a ) .. ".)" )
	end
	if b ~= nil and type( b ) ~= "table" then
		args.assertion( "Bad argument #2 to new() (Expected table. Got " .. type( b ) .. ".)" )
	end
	local instance, options
	if self.shouldNewConvertFirstParameterToInstance then
		instance, options = a or {}, b
	else
		instance, options = {}, a
	end
	setmetatable( instance, self )
	instance.__index = instance
	instance.__metatableOrig = self
	if self:isClass() then
		instance.class = self
	else
		instance.class = self.class
	end
	instance:initialize( options )
	return instance
end

function Prototype:initialize( options )
end

-- Derives a class from the receiver. Unnamed classes are numbered.
function Prototype:newClass( name, options )
	checkObject( self, "newClass" )
	args.opt( 3, "newClass", options, "table" )
	local defaults = Prototype._defaults
	options = options or defaults.newClassOptions
	local class = setmetatable( {}, self.class )
	class.__index = class
	class.__metatableOrig = self.class
	if not name then
		name = "ZolvinPrototype.anonymous." .. defaults.anonymousCount
		defaults.anonymousCount = defaults.anonymousCount + 1
	end
	class.name = name
	class.super = self
	class.class = class
	class.shouldNewConvertFirstParameterToInstance = options.shouldNewConvertFirstParameterToInstance
	return class
end

-- True when class is found walking `class` and then `super` to the root.
function Prototype:instanceOf( class )
	checkObject( self, "instanceOf" )
	local c = self.class
	while c do
		if c == class then
			return true
		end
		local super = rawget( c, "super" )
		if super == c then
			return false
		end
		c = super
	end
	return false
end

-- Keys the object does not hold are first asked of f(table, key), and when
-- that answers nil, of the object's creation-time lookup. With nil, the
-- creation-time metatable comes back.
function Prototype:setExtension( f )
	checkObject( self, "setExtension" )
	args.opt( 2, "setExtension", f, "function" )
	local original = rawget( self, "__metatableOrig" )
	if f == nil then
		setmetatable( self, original )
		return
	end
	local index = original and original.__index
	setmetatable( self, {
		__index = function( t, key )
			local value = f( t, key )
			if value == nil then
				if type( index ) == "function" then
					value = index( t, key )
				elseif type( index ) == "table" then
					value = index[key]
				end
			end
			return value
		end,
	} )
end

return Prototype
