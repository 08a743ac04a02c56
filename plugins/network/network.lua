-- The Lua half of the network library: the argument checks and argument
-- shuffles of request, download and upload, in front of the native
-- request_native, cancel, getConnectionStatus and setStatusListener, which
-- the opener sets into the table this chunk returns.

local type, print, tostring, select, error, pcall = type, print, tostring, select, error, pcall
local upper = string.upper

local Library = require "ZolvinLibrary"
local args = require "ZolvinArgs"

local lib = Library:new{ name = "network", publisherId = "com.zolvinworks" }

local standardMethods = { GET = true, PUT = true, POST = true, HEAD = true, DELETE = true, PATCH = true }
local warnedMethods = {}

-- What system.pathForFile gives for the file, and whether it is a resource
-- file (no base directory, or the resource directory).
function _network_pathForFile( filename, baseDirectory )
	local path
	if baseDirectory == nil then
		path = system.pathForFile( filename )
	else
		path = system.pathForFile( filename, baseDirectory )
	end
	local isResourceFile = ( baseDirectory == nil or baseDirectory == system.ResourceDirectory )
	return path, isResourceFile
end

local function check( fname, url, method, listener, params, filename, baseDirectory, contentType, checkFile )
	if type( url ) ~= "string" then
		error( "network.request: 'url' parameter must be a string (got " .. type( url ) .. ")", 3 )
	end
	if method ~= nil and type( method ) ~= "string" then
		error( fname .. ": 'method' parameter must be a string (got " .. type( method ) .. ")", 3 )
	end
	if listener ~= nil and type( listener ) ~= "function" and type( listener ) ~= "table" then
		error( fname .. ": 'listener' parameter must be a function (got " .. type( listener ) .. ")", 3 )
	end
	if params ~= nil and type( params ) ~= "table" then
		error( fname .. ": 'params' parameter must be a table (got " .. type( params ) .. ")", 3 )
	end
	if checkFile then
		if filename ~= nil and type( filename ) ~= "string" then
			error( fname .. ": 'filename' parameter must be a string (got " .. type( filename ) .. ")", 3 )
		end
		if baseDirectory ~= nil and type( baseDirectory ) ~= "userdata" then
			error( fname .. ": 'baseDirectory' parameter must be a system directory constant (got " .. type( baseDirectory ) .. ")", 3 )
		end
		if contentType ~= nil and type( contentType ) ~= "string" then
			error( fname .. ": 'contentType' parameter must be a string (got " .. type( contentType ) .. ")", 3 )
		end
	end
end

local function normalize( fname, method, default )
	if method == nil then
		return default
	end
	method = upper( method )
	if not standardMethods[method] and not warnedMethods[method] then
		warnedMethods[method] = true
		print( "WARNING: nonstandard " .. fname .. " method \"" .. method .. "\" may require custom HTTP headers" )
	end
	return method
end

function lib.request( url, method, listener, params )
	check( "network.request", url, method, listener, params )
	method = normalize( "network.request", method, "GET" )
	return lib.request_native( url, method, listener, params )
end

function lib.download( url, method, listener, params, filename, baseDirectory )
	if type( params ) == "string" then
		params, filename, baseDirectory = nil, params, filename
	end
	if baseDirectory == nil then
		baseDirectory = system.DocumentsDirectory
	elseif baseDirectory == system.ResourceDirectory then
		print( "WARNING: network.download() cannot save to system.ResourceDirectory, using system.DocumentsDirectory instead" )
		baseDirectory = system.DocumentsDirectory
	end
	-- Everything is checked before the game's params are changed: a
	-- refused call leaves them as they were.
	check( "network.download", url, method, listener, params, filename, baseDirectory, nil, true )
	params = params or {}
	args.field( 4, "download", params, "response", "table" )
	if params.progress then
		params.progress = "download"
	else
		params.progress = nil
	end
	local response = params.response or {}
	params.response = response
	response.filename = filename
	response.baseDirectory = baseDirectory
	method = normalize( "network.download", method, "GET" )
	return lib.request_native( url, method, listener, params )
end

function lib.upload( url, method, listener, params, filename, baseDirectory, contentType )
	if type( params ) == "string" then
		params, filename, baseDirectory, contentType = nil, params, filename, baseDirectory
	end
	if type( baseDirectory ) == "string" then
		baseDirectory, contentType = nil, baseDirectory
	end
	check( "network.upload", url, method, listener, params, filename, baseDirectory, contentType, true )
	params = params or {}
	if contentType ~= nil then
		args.field( 4, "upload", params, "headers", "table" )
	end
	if params.progress then
		params.progress = "upload"
	else
		params.progress = nil
	end
	local body = params.body
	if type( body ) ~= "table" then
		body = {}
	end
	params.body = body
	body.filename = filename
	body.baseDirectory = baseDirectory
	if contentType ~= nil then
		local headers = params.headers or {}
		params.headers = headers
		headers["Content-Type"] = contentType
	end
	method = normalize( "network.upload", method, "POST" )
	return lib.request_native( url, method, listener, params )
end

function lib.setStatusListener()
	print( "WARNING: network.setStatusListener() is not supported on this platform" )
end

return lib
