-- The scene object of the scene manager: an event dispatcher (of the class
-- Runtime derives from) that hears create, show, hide and destroy, and owns
-- the display group `view` that the manager makes for it.
--
-- A scene made with a name may also be described by a scene file: the
-- name with its dots turned into slashes, plus ".zkscene", in the resource
-- directory. The file is JSON:
--
--   {
--     "bgColor": [ r, g, b, a ],              -- a background over the content
--     "gravityX": 0, "gravityY": 9.8,         -- either one starts physics
--     "objects": [ OBJECT, ... ]
--   }
--
-- OBJECT is a table with a "type" and the fields of that type; every type
-- takes "name" and "tag" (found again with getObjectByName and the other
-- lookups) and, but for lines, the position "x" and "y":
--
--   rect     width, height, fillColor, strokeColor, strokeWidth
--   circle   radius, fillColor, strokeColor, strokeWidth
--   image    file (in the resource directory), width, height
--   line     points [ x1, y1, x2, y2, ... ], strokeColor, strokeWidth
--   text     text, font, fontSize, fillColor
--   group    objects [ OBJECT, ... ]
--
-- Colours are arrays of 1 to 4 numbers from 0 to 1, as setFillColor takes.
-- A file is outside input: an unknown type, an unknown field or a value of
-- the wrong kind is skipped with a "WARNING: " line and the rest is built.

local type, pairs, ipairs, tostring, pcall, print, require, unpack =
	type, pairs, ipairs, tostring, pcall, print, require, unpack
local format = string.format

local display = display
local system = system
local args = require "ZolvinArgs"

local Dispatcher = Runtime._super

local Scene = Dispatcher:newClass()

function Scene:new( o )
	args.receiver( self, "new", "scene class", "initialize", "function" )
	o = Dispatcher.new( self, o or {} )
	o:initialize()
	return o
end

-- A scene's methods called with a dot, or on a value that is no scene, are
-- refused at the game's line.
local function checkScene( self, name )
	args.receiver( self, name, "scene", "_objects", "table" )
end

-- The group objects are made in.
local function checkParent( name, parent )
	if type( parent ) ~= "table" or type( parent.insert ) ~= "function" then
		args.error( 3, name, args.expected( "display group", parent ) )
	end
end

function Scene:initialize()
	args.receiver( self, "initialize", "scene" )
	self._functionListeners = {}
	self._tableListeners = {}
	self._objects = {}
	self._hasPhysics = false
	self._composerFileName = nil
end

function Scene:setComposerSceneName( fileName )
	checkScene( self, "setComposerSceneName" )
	args.opt( 2, "setComposerSceneName", fileName, "string" )
	self._composerFileName = fileName
end

function Scene:getComposerSceneName()
	checkScene( self, "getComposerSceneName" )
	return self._composerFileName
end

-------------------------------------------------------------------------------
-- Reading scene files

local function warn( where, text )
	print( "WARNING: scene file " .. tostring( where ) .. ": " .. text )
end

-- The decoded scene file, or nil and why it could not be read.
function Scene:loadFile( fileName )
	checkScene( self, "loadFile" )
	fileName = fileName or self._composerFileName
	if type( fileName ) ~= "string" then
		return nil, "no scene file name"
	end
	local path = system.pathForFile( fileName, system.ResourceDirectory )
	local file = path and io.open( path, "r" )
	if not file then
		return nil, "cannot open " .. fileName
	end
	local text = file:read( "*a" )
	file:close()
	local json = require "json"
	local ok, value, _, err = pcall( json.decode, text or "" )
	if not ok then
		return nil, tostring( value )
	end
	if type( value ) ~= "table" then
		return nil, "not a JSON object" .. ( err and ( " (" .. tostring( err ) .. ")" ) or "" )
	end
	return value
end

-- Checks of field values: each answers the value to use, or nil and what was
-- expected.
local function isNumber( v )
	return type( v ) == "number" and v == v and v ~= math.huge and v ~= -math.huge
end

local checks = {}

function checks.number( v )
	if isNumber( v ) then
		return v
	end
	return nil, "a number"
end

function checks.size( v )
	if isNumber( v ) and v >= 0 then
		return v
	end
	return nil, "a number of 0 or more"
end

function checks.string( v )
	if type( v ) == "string" then
		return v
	end
	return nil, "a string"
end

function checks.color( v )
	if type( v ) == "table" and #v >= 1 and #v <= 4 then
		for i = 1, #v do
			if not isNumber( v[i] ) then
				return nil, "an array of 1 to 4 numbers"
			end
		end
		return v
	end
	return nil, "an array of 1 to 4 numbers"
end

function checks.points( v )
	if type( v ) == "table" and #v >= 4 and #v % 2 == 0 then
		for i = 1, #v do
			if not isNumber( v[i] ) then
				return nil, "an array of an even count (4 or more) of numbers"
			end
		end
		return v
	end
	return nil, "an array of an even count (4 or more) of numbers"
end

function checks.array( v )
	if type( v ) == "table" then
		return v
	end
	return nil, "an array"
end

local common = { type = "string", name = "string", tag = "string", x = "number", y = "number" }

local typeFields = {
	rect = { width = "size", height = "size", fillColor = "color", strokeColor = "color", strokeWidth = "size" },
	circle = { radius = "size", fillColor = "color", strokeColor = "color", strokeWidth = "size" },
	image = { file = "string", width = "size", height = "size" },
	line = { points = "points", strokeColor = "color", strokeWidth = "size", x = false, y = false },
	text = { text = "string", font = "string", fontSize = "size", fillColor = "color" },
	group = { objects = "array" },
}

-- The fields of a record that its type honours and whose values are good;
-- the others are reported.
local function readFields( record, kind, where )
	local fields = typeFields[kind]
	local values = {}
	for key, value in pairs( record ) do
		local check = fields[key]
		if check == nil then
			check = common[key]
		end
		if not check then
			warn( where, format( "unknown field '%s' of a %s ignored", tostring( key ), kind ) )
		else
			local good, expected = checks[check]( value )
			if good == nil then
				warn( where, format( "field '%s' ignored (expected %s, got %s)", tostring( key ), expected,
					type( value ) == "table" and "a table" or tostring( value ) ) )
			else
				values[key] = good
			end
		end
	end
	return values
end

local function required( values, where, kind, ... )
	for i = 1, select( "#", ... ) do
		local key = select( i, ... )
		if values[key] == nil then
			warn( where, format( "a %s without '%s' skipped", kind, key ) )
			return false
		end
	end
	return true
end

local builders = {}

function builders.rect( v, parent, where )
	if required( v, where, "rect", "width", "height" ) then
		return display.newRect( parent, 0, 0, v.width, v.height )
	end
end

function builders.circle( v, parent, where )
	if required( v, where, "circle", "radius" ) then
		return display.newCircle( parent, 0, 0, v.radius )
	end
end

function builders.image( v, parent, where )
	if not required( v, where, "image", "file" ) then
		return nil
	end
	local object
	if v.width and v.height then
		object = display.newImageRect( parent, v.file, system.ResourceDirectory, v.width, v.height )
	else
		object = display.newImage( parent, v.file, system.ResourceDirectory )
	end
	if not object then
		warn( where, "image '" .. v.file .. "' could not be loaded" )
	end
	return object
end

function builders.line( v, parent, where )
	if not required( v, where, "line", "points" ) then
		return nil
	end
	local line = display.newLine( parent, unpack( v.points ) )
	return line
end

function builders.text( v, parent, where )
	return display.newText{
		parent = parent,
		text = v.text or "",
		x = 0,
		y = 0,
		font = v.font or ( native and native.systemFont ),
		fontSize = v.fontSize,
	}
end

function builders.group( v, parent, where )
	local group = display.newGroup()
	parent:insert( group )
	return group
end

-- The bare display object of a record, made in parent; nil (with a warning)
-- for a record that cannot be built.
function Scene:newObject( record, parent, where )
	checkScene( self, "newObject" )
	checkParent( "newObject", parent )
	where = where or self._composerFileName
	if type( record ) ~= "table" then
		warn( where, "an object that is not a table skipped" )
		return nil
	end
	local kind = record.type
	local build = type( kind ) == "string" and builders[kind]
	if not build then
		warn( where, "unknown object type '" .. tostring( kind ) .. "' skipped" )
		return nil
	end
	local values = readFields( record, kind, where )
	return build( values, parent, where ), values
end

-- Builds a record (and the children of a group) into parent, sets its
-- fields and remembers it for the lookups.
function Scene:createObject( record, parent, where )
	checkScene( self, "createObject" )
	parent = parent or self.view
	checkParent( "createObject", parent )
	where = where or self._composerFileName
	local object, v = self:newObject( record, parent, where )
	if not object then
		return nil
	end
	if v.x then
		object.x = v.x
	end
	if v.y then
		object.y = v.y
	end
	if v.fillColor then
		object:setFillColor( unpack( v.fillColor ) )
	end
	if v.strokeColor then
		object:setStrokeColor( unpack( v.strokeColor ) )
	end
	if v.strokeWidth then
		object.strokeWidth = v.strokeWidth
	end
	local kind = record.type
	self._objects[#self._objects + 1] = { object = object, name = v.name, tag = v.tag, type = kind }
	if kind == "group" and v.objects then
		for _, child in ipairs( v.objects ) do
			self:createObject( child, object, where )
		end
	end
	return object
end

-- Scene files carry no transitions of their own: nothing to work out, an
-- empty list.
function Scene:computeTransitions()
	checkScene( self, "computeTransitions" )
	return {}
end

-- Starts physics with the file's gravity when the physics library is there.
function Scene:startPhysics( gravityX, gravityY )
	checkScene( self, "startPhysics" )
	args.optNumber( 2, "startPhysics", gravityX, nil, "finite" )
	args.optNumber( 3, "startPhysics", gravityY, nil, "finite" )
	local ok, physics = pcall( require, "physics" )
	if not ok or type( physics ) ~= "table" or type( physics.start ) ~= "function" then
		warn( self._composerFileName, "gravity ignored: the physics library is not available" )
		return false
	end
	physics.start()
	physics.setGravity( gravityX or 0, gravityY or 9.8 )
	self._hasPhysics = true
	return true
end

local topFields = { objects = "array", bgColor = "color", gravityX = "number", gravityY = "number" }

-- Builds the scene file into the view: background, objects, physics.
function Scene:load()
	checkScene( self, "load" )
	local where = self._composerFileName
	self._objects = {}
	local data, err = self:loadFile( where )
	if not data then
		warn( where, "not loaded: " .. tostring( err ) )
		return false
	end
	local view = self.view
	if not view then
		view = display.newGroup()
		self.view = view
	end

	local values = {}
	for key, value in pairs( data ) do
		local check = topFields[key]
		if not check then
			warn( where, "unknown field '" .. tostring( key ) .. "' ignored" )
		else
			local good, expected = checks[check]( value )
			if good == nil then
				warn( where, format( "field '%s' ignored (expected %s)", tostring( key ), expected ) )
			else
				values[key] = good
			end
		end
	end

	if values.bgColor then
		local bg = display.newRect( view, display.contentCenterX, display.contentCenterY,
			display.actualContentWidth, display.actualContentHeight )
		bg:setFillColor( unpack( values.bgColor ) )
		bg:toBack()
	end
	for _, record in ipairs( values.objects or {} ) do
		self:createObject( record, view, where )
	end
	if values.gravityX or values.gravityY then
		self:startPhysics( values.gravityX, values.gravityY )
	end
	return true
end

-------------------------------------------------------------------------------
-- Lookups of the objects built from the scene file

local function collect( objects, key, value, kind, one )
	local found = {}
	for _, entry in ipairs( objects ) do
		if entry[key] == value and ( not kind or entry.type == kind ) then
			if one then
				return entry.object
			end
			found[#found + 1] = entry.object
		end
	end
	if one then
		return nil
	end
	return found
end

function Scene:getObjectsByTag( tag )
	checkScene( self, "getObjectsByTag" )
	return collect( self._objects, "tag", tag, nil, false )
end

function Scene:getObjectByTag( tag )
	checkScene( self, "getObjectByTag" )
	return collect( self._objects, "tag", tag, nil, true )
end

function Scene:getObjectsByName( name )
	checkScene( self, "getObjectsByName" )
	return collect( self._objects, "name", name, nil, false )
end

function Scene:getObjectByName( name )
	checkScene( self, "getObjectByName" )
	return collect( self._objects, "name", name, nil, true )
end

function Scene:getGroupByName( name )
	checkScene( self, "getGroupByName" )
	return collect( self._objects, "name", name, "group", true )
end

return Scene
